#include "fiscalcode.h"

FiscalCode::FiscalCode(QObject* parent) : QObject(parent) {}
