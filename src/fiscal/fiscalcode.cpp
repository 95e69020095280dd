/*
 * Defines the constructor of the QObject that carries the function-code enum shared by pages and
 * module control.
 */
#include "fiscal/fiscalcode.h"

FiscalCode::FiscalCode(QObject* parent) : QObject(parent) {}
