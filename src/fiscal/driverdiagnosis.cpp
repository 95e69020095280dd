/*
 * Works out, as Portuguese messages a technician can act on, why a chosen driver library cannot be
 * used, and returns an empty string when it can. check runs its stages in order. First,
 * inspectFile reads the first 64 bytes and sends the file by its magic to inspectElf, inspectPe or
 * the Mach-O list; these compare system, file type, processor and word size with constants fixed
 * for this build when it is compiled. Next, DriverHostClient::checkInHost may give the answer.
 * Otherwise, inspectLoad loads the library here and resolves each name in driverFunctions; a
 * failed load is explained by inspectFile again and then by explainLoadError, which matches glibc
 * loader messages.
 */
#include "fiscal/driverdiagnosis.h"

#include "fiscal/driverhostclient.h"
#include "fiscal/fiscallog.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QRegularExpression>

namespace {

// Pairs a processor number from an ELF or PE header with the label shown in messages.
struct Machine
{
    int code;
    const char* name;
};

// ELF machine numbers, and how a technician knows the processor.
const Machine kElfMachines[] = {
    {3, "x86 (Intel/AMD)"},
    {62, "x86-64 (Intel/AMD)"},
    {40, "ARM"},
    {183, "ARM 64 (aarch64)"},
    {243, "RISC-V"},
    {8, "MIPS"},
    {20, "PowerPC"},
    {21, "PowerPC 64"},
    {22, "IBM S/390"},
    {2, "SPARC"},
    {43, "SPARC 64"},
    {258, "LoongArch"},
};

// PE machine numbers.
const Machine kPeMachines[] = {
    {0x14c, "x86 (Intel/AMD)"}, {0x8664, "x86-64 (Intel/AMD)"}, {0xaa64, "ARM 64"}, {0x1c0, "ARM"}, {0x1c4, "ARM"},
};

// The search is linear. An unknown number still gives a readable label that carries the number, so
// a message never shows a blank processor.
QString machineName(const Machine* table, int count, int code)
{
    for (int i = 0; i < count; ++i)
        if (table[i].code == code)
            return QString::fromLatin1(table[i].name);
    return QStringLiteral("desconhecido (código %1)").arg(code);
}

QString elfMachineName(int code)
{
    // The entry count comes from sizeof when the code is compiled, so adding a row to a table
    // needs no other change.
    return machineName(kElfMachines, int(sizeof(kElfMachines) / sizeof(kElfMachines[0])), code);
}

QString peMachineName(int code)
{
    return machineName(kPeMachines, int(sizeof(kPeMachines) / sizeof(kPeMachines[0])), code);
}

// The processor this program was built for, as ELF and PE number it (PE only matters on Windows).
constexpr int ownBits = int(sizeof(void*) * 8);
#if defined(__x86_64__) || defined(_M_X64)
// Only one branch is compiled, chosen by the compiler's predefined macros. ownPeMachine is read
// only in inspectPe's Windows branch, hence [[maybe_unused]].
constexpr int ownElfMachine = 62;
[[maybe_unused]] constexpr int ownPeMachine = 0x8664;
#elif defined(__i386__) || defined(_M_IX86)
constexpr int ownElfMachine = 3;
[[maybe_unused]] constexpr int ownPeMachine = 0x14c;
#elif defined(__aarch64__) || defined(_M_ARM64)
constexpr int ownElfMachine = 183;
[[maybe_unused]] constexpr int ownPeMachine = 0xaa64;
#elif defined(__arm__) || defined(_M_ARM)
constexpr int ownElfMachine = 40;
[[maybe_unused]] constexpr int ownPeMachine = 0x1c4;
#elif defined(__riscv)
constexpr int ownElfMachine = 243;
[[maybe_unused]] constexpr int ownPeMachine = 0;
#else
// A zero turns off the processor comparisons in inspectElf and inspectPe.
constexpr int ownElfMachine = 0; // unknown: the loader has the last word
[[maybe_unused]] constexpr int ownPeMachine = 0;
#endif

#if defined(Q_OS_WIN)
const char* const kOwnKind = "Windows (.dll)";
#elif defined(Q_OS_MACOS)
const char* const kOwnKind = "macOS (.dylib)";
#else
const char* const kOwnKind = "Linux (.so)";
#endif

// Builds an unsigned value from `size` bytes in either byte order, and gives 0 when the range is
// outside `bytes`, so a truncated header reads as zeros. For example, bytes 34 12 read
// little-endian with size 2 give 0x1234.
quint64 readWord(const QByteArray& bytes, int offset, int size, bool bigEndian)
{
    if (offset < 0 || offset + size > bytes.size())
        return 0;
    quint64 value = 0;
    for (int i = 0; i < size; ++i) {
        const int index = bigEndian ? offset + i : offset + size - 1 - i;
        value = (value << 8) | quint8(bytes.at(index));
    }
    return value;
}

// Libraries only Android has; a Linux driver never names them.
bool isAndroidLibrary(const QByteArray& name)
{
    // Compared as whole names, exactly as they stand in the string table.
    static const QList<QByteArray> names = {"liblog.so", "libandroid.so", "libcutils.so", "libutils.so",
                                            "libbinder.so"};
    return names.contains(name);
}

// An ELF library built for Android names Android's system libraries, or carries Android's
// identification note. The program headers lead to both without loading the file.
bool isAndroidElf(QFile& file, const QByteArray& header)
{
    // Byte 4 holds the class (2 means 64-bit) and byte 5 the encoding (2 means big-endian); every
    // later offset and width depends on these two.
    const bool wide = header.at(4) == 2;
    const bool bigEndian = header.at(5) == 2;
    // The two layouts keep these fields at different offsets; the caller has checked for at least
    // 64 header bytes, which covers both.
    const quint64 phoff = readWord(header, wide ? 32 : 28, wide ? 8 : 4, bigEndian);
    const int phentsize = int(readWord(header, wide ? 54 : 42, 2, bigEndian));
    const int phnum = int(readWord(header, wide ? 56 : 44, 2, bigEndian));
    const int minEntry = wide ? 56 : 32;
    // If entries are smaller than the standard size, there are more than 256 of them, or the seek
    // fails, the headers are not read and the file counts as non-Android.
    if (phoff == 0 || phentsize < minEntry || phnum <= 0 || phnum > 256 || !file.seek(qint64(phoff)))
        return false;
    // A short read is accepted; the loop stops at the last complete entry.
    const QByteArray table = file.read(qint64(phentsize) * phnum);

    struct Segment
    {
        quint64 type, offset, vaddr, filesz;
    };
    QList<Segment> segments;
    for (int i = 0; i < phnum && (i + 1) * phentsize <= table.size(); ++i) {
        const int at = i * phentsize;
        Segment s;
        s.type = readWord(table, at, 4, bigEndian);
        // In 64-bit entries the flags come right after the type, which moves the offset, address
        // and size fields.
        s.offset = readWord(table, at + (wide ? 8 : 4), wide ? 8 : 4, bigEndian);
        s.vaddr = readWord(table, at + (wide ? 16 : 8), wide ? 8 : 4, bigEndian);
        s.filesz = readWord(table, at + (wide ? 32 : 16), wide ? 8 : 4, bigEndian);
        segments << s;
    }
    const quint64 limit = quint64(file.size());
    // Reads at most 1 MiB from inside the file. An offset past the end, a zero or oversized
    // request, or a failed seek gives an empty array, so the loops below do nothing.
    auto readAt = [&](quint64 offset, quint64 size) {
        if (offset >= limit || size == 0 || size > (1u << 20) || !file.seek(qint64(offset)))
            return QByteArray();
        return file.read(qint64(size));
    };

    for (const Segment& s : segments) {
        if (s.type != 4) // PT_NOTE
            continue;
        const QByteArray notes = readAt(s.offset, s.filesz);
        // Each note is a 12-byte header followed by a name and a descriptor, each padded to 4
        // bytes. For example, namesz 8 and descsz 5 move `at` forward by 12 + 8 + 8 = 28.
        for (int at = 0; at + 12 <= notes.size();) {
            const int namesz = int(readWord(notes, at, 4, bigEndian));
            const int descsz = int(readWord(notes, at + 4, 4, bigEndian));
            // A size with the high bit set becomes negative as an int, and a size bigger than the
            // whole segment is also rejected; either one ends this segment's walk.
            if (namesz < 0 || descsz < 0 || namesz > notes.size() || descsz > notes.size())
                break;
            // The name is compared together with its terminating zero byte.
            if (notes.mid(at + 12, namesz) == QByteArray("Android\0", 8))
                return true;
            at += 12 + ((namesz + 3) & ~3) + ((descsz + 3) & ~3);
        }
    }

    for (const Segment& s : segments) {
        if (s.type != 2) // PT_DYNAMIC
            continue;
        const QByteArray dynamic = readAt(s.offset, s.filesz);
        const int entry = wide ? 16 : 8;
        QList<quint64> needed;
        quint64 strtab = 0;
        quint64 strsz = 0;
        for (int at = 0; at + entry <= dynamic.size(); at += entry) {
            // Each entry is a tag and a value, each one word wide: 4 bytes in 32-bit files and 8
            // in 64-bit ones.
            const quint64 tag = readWord(dynamic, at, entry / 2, bigEndian);
            const quint64 value = readWord(dynamic, at + entry / 2, entry / 2, bigEndian);
            if (tag == 0) // DT_NULL
                break;
            // Needed names are offsets into the string table. They are collected first because the
            // string table's address may come later in the array.
            if (tag == 1) // DT_NEEDED
                needed << value;
            else if (tag == 5) // DT_STRTAB
                strtab = value;
            else if (tag == 10) // DT_STRSZ
                strsz = value;
        }
        // The string table is named by its address in memory; the loadable segments map it to the file.
        for (const Segment& load : segments) {
            // Only a loadable segment whose file-backed range holds the string table's address is
            // used, and the break below stops at the first such segment.
            if (load.type != 1 || strtab < load.vaddr || strtab >= load.vaddr + load.filesz)
                continue;
            // Without a size, 64 KiB is assumed, and the read never goes past the segment's file
            // contents. For example, strtab at vaddr+0x100 with filesz 0x180 and strsz 0x200 reads
            // 0x80 bytes.
            const quint64 size = qMin(strsz ? strsz : quint64(1u << 16), load.vaddr + load.filesz - strtab);
            const QByteArray strings = readAt(load.offset + (strtab - load.vaddr), size);
            for (quint64 name : needed) {
                // Offsets past the bytes read are skipped; a name with no terminating zero runs to
                // the end of the data.
                if (name >= quint64(strings.size()))
                    continue;
                const int end = strings.indexOf('\0', int(name));
                if (isAndroidLibrary(strings.mid(int(name), end < 0 ? -1 : end - int(name))))
                    return true;
            }
            break;
        }
    }
    return false;
}

QString quoted(const QString& path)
{
    // Shows the path with the platform's separators, so backslashes appear on Windows.
    return QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(path));
}

QString otherSystem(const QString& path, const QString& system)
{
    // The multi-argument arg fills every %3 marker, so kOwnKind appears in both places.
    return QStringLiteral("O arquivo %1 é um driver para %2; este computador precisa do driver para %3. "
                          "Peça ao fabricante do módulo o driver para %3.")
        .arg(quoted(path), system, QString::fromLatin1(kOwnKind));
}

QString wrongBits(const QString& path, int bits)
{
    // Each chained arg fills the lowest marker left, so the path goes to %1, `bits` to %2 and
    // ownBits to both %3.
    return QStringLiteral("O driver %1 foi feito para %2 bits e este programa é de %3 bits. "
                          "Use o driver de %3 bits do fabricante do módulo.")
        .arg(quoted(path))
        .arg(bits)
        .arg(ownBits);
}

QString wrongMachine(const QString& path, const QString& theirs, const QString& ours)
{
    return QStringLiteral("O driver %1 foi feito para processador %2 e este computador usa %3. "
                          "Use o driver para %3 do fabricante do módulo.")
        .arg(quoted(path), theirs, ours);
}

QString inspectElf(const QString& path, const QByteArray& header, QFile& file)
{
    // A header this short cannot hold the type and machine fields, so the file is not rejected
    // here and is left to the loader.
    if (header.size() < 20)
        return QString();
    // Built for Android the library cannot load here whatever its processor: say so before the
    // loader blames one of Android's own libraries as missing.
    if (header.size() >= 64 && isAndroidElf(file, header))
        return otherSystem(path, QStringLiteral("Android"));
    // An unknown class byte leaves bits at 0, and the width check below then lets the file pass.
    const int bits = header.at(4) == 1 ? 32 : header.at(4) == 2 ? 64 : 0;
    const bool bigEndian = header.at(5) == 2;
    const int type = int(readWord(header, 16, 2, bigEndian));
    const int machine = int(readWord(header, 18, 2, bigEndian));
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    // On these systems any ELF file is a Linux library, so its fields are not looked at.
    Q_UNUSED(bits)
    Q_UNUSED(type)
    Q_UNUSED(machine)
    return otherSystem(path, QStringLiteral("Linux (.so)"));
#else
    if (type != 3) // ET_DYN
        return QStringLiteral("O arquivo %1 é um programa ou um arquivo objeto, não uma biblioteca compartilhada "
                              "(.so). Escolha a biblioteca do driver fornecida pelo fabricante do módulo.")
            .arg(quoted(path));
    // Example: a 32-bit x86 library (3) on a 64-bit x86 build (62) goes to wrongBits, while an ARM
    // library on the same build goes to wrongMachine.
    if (ownElfMachine != 0 && machine != ownElfMachine) {
        // The same processor family in its other width reads best as a 32/64-bit mismatch.
        const bool sameFamily = (machine == 3 && ownElfMachine == 62) || (machine == 62 && ownElfMachine == 3) ||
                                (machine == 40 && ownElfMachine == 183) || (machine == 183 && ownElfMachine == 40);
        if (sameFamily && bits != ownBits)
            return wrongBits(path, bits);
        return wrongMachine(path, elfMachineName(machine), elfMachineName(ownElfMachine));
    }
    // This also catches a matching processor number with a class of the other width.
    if (bits != 0 && bits != ownBits)
        return wrongBits(path, bits);
    return QString();
#endif
}

QString inspectPe(const QString& path, const QByteArray& header, QFile& file)
{
    // Offset 0x3c of the DOS header gives where the PE header starts; a header shorter than 0x40
    // bytes gives 0, which fails below.
    const quint32 offset = header.size() >= 0x40 ? quint32(readWord(header, 0x3c, 4, false)) : 0;
    QByteArray pe;
    // Offsets of 1 MiB or more are not followed. The 26 bytes read cover the signature, the
    // machine at offset 4 and the characteristics at offset 22.
    if (offset > 0 && offset < (1u << 20) && file.seek(offset))
        pe = file.read(26);
    if (pe.size() < 26 || !pe.startsWith(QByteArray("PE\0\0", 4)))
        return QStringLiteral("O arquivo %1 é um programa do DOS ou está danificado: não é uma biblioteca de "
                              "driver.")
            .arg(quoted(path));
#if defined(Q_OS_WIN)
    const int machine = int(readWord(pe, 4, 2, false));
    const int characteristics = int(readWord(pe, 22, 2, false));
    if (!(characteristics & 0x2000)) // IMAGE_FILE_DLL
        return QStringLiteral("O arquivo %1 é um programa (.exe), não uma biblioteca (.dll). Escolha a DLL do "
                              "driver fornecida pelo fabricante do módulo.")
            .arg(quoted(path));
    // Only the x86 32/64-bit pair is reported as a width mismatch; any other mismatch goes to
    // wrongMachine.
    if (ownPeMachine != 0 && machine != ownPeMachine) {
        const bool sameFamily =
            (machine == 0x14c && ownPeMachine == 0x8664) || (machine == 0x8664 && ownPeMachine == 0x14c);
        if (sameFamily)
            return wrongBits(path, machine == 0x14c ? 32 : 64);
        return wrongMachine(path, peMachineName(machine), peMachineName(ownPeMachine));
    }
    return QString();
#else
    // Marks peMachineName as used on builds that only return this message.
    Q_UNUSED(peMachineName)
    return otherSystem(path, QStringLiteral("Windows (.dll)"));
#endif
}

} // namespace

// A function-local static is built once, and C++ makes its first initialisation thread-safe, which
// matters because check runs on worker threads.
const QStringList& DriverDiagnosis::driverFunctions()
{
    static const QStringList names = {
        QStringLiteral("AtivarSAT"),
        QStringLiteral("EnviarDadosVenda"),
        QStringLiteral("CancelarUltimaVenda"),
        QStringLiteral("ConsultarSAT"),
        QStringLiteral("TesteFimAFim"),
        QStringLiteral("ConsultarStatusOperacional"),
        QStringLiteral("ConsultarStatusOperacionalMFE"),
        QStringLiteral("ConsultarNumeroSessao"),
        QStringLiteral("ConsultarUltimaSessaoFiscal"),
        QStringLiteral("ConfigurarInterfaceDeRede"),
        QStringLiteral("ConfigurarInterfaceDeRedeMFE"),
        QStringLiteral("AssociarAssinatura"),
        QStringLiteral("AtualizarSoftwareSAT"),
        QStringLiteral("ExtrairLogs"),
        QStringLiteral("BloquearSAT"),
        QStringLiteral("DesbloquearSAT"),
        QStringLiteral("TrocarCodigoDeAtivacao"),
    };
    return names;
}

const QStringList& DriverDiagnosis::requiredFunctions()
{
    // The MF-e variants exist only in MF-e drivers, and older SAT drivers predate the query of
    // the last fiscal session; the rest is common to every maker's driver.
    static const QStringList names = [] {
        QStringList all = driverFunctions();
        all.removeOne(QStringLiteral("ConsultarStatusOperacionalMFE"));
        all.removeOne(QStringLiteral("ConfigurarInterfaceDeRedeMFE"));
        all.removeOne(QStringLiteral("ConsultarUltimaSessaoFiscal"));
        return all;
    }();
    return names;
}

QString DriverDiagnosis::check(const QString& path)
{
    // Quick file checks come first, so an obvious problem never reaches a load.
    const QString fileProblem = inspectFile(path);
    if (!fileProblem.isEmpty())
        return fileProblem;
    QString reason;
    // When checkInHost returns true, `reason` is the final answer; otherwise the library is loaded
    // in this process without resolveAll.
    if (DriverHostClient::checkInHost(path, &reason))
        return reason;
    return inspectLoad(path, false);
}

QString DriverDiagnosis::inspectFile(const QString& path)
{
    // A path of only whitespace counts as no choice.
    if (path.trimmed().isEmpty())
        return QStringLiteral("Nenhum driver foi escolhido. Escolha a biblioteca do driver fornecida pelo "
                              "fabricante do módulo.");
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("O arquivo %1 não existe. Confira o caminho do driver.").arg(quoted(path));
    if (info.isDir())
        return QStringLiteral("%1 é uma pasta. Escolha o arquivo da biblioteca do driver dentro dela.")
            .arg(quoted(path));
    QFile file(path);
    // Both the readable flag and a real open are checked, and a failure in either gives the same
    // permission message.
    if (!info.isReadable() || !file.open(QIODevice::ReadOnly))
        return QStringLiteral("O arquivo %1 não pode ser lido: este usuário não tem permissão de leitura. "
                              "Ajuste as permissões do arquivo ou copie-o para uma pasta sua.")
            .arg(quoted(path));
    // The same open file is passed on, so the ELF and PE inspectors can seek further into it.
    const QByteArray header = file.read(64);
    // The literal is split so the hex escape does not swallow the letters that follow it.
    if (header.startsWith("\x7f"
                          "ELF"))
        return inspectElf(path, header, file);
    if (header.startsWith("MZ"))
        return inspectPe(path, header, file);
    static const QList<QByteArray> machO = {QByteArray("\xfe\xed\xfa\xce"), QByteArray("\xfe\xed\xfa\xcf"),
                                            QByteArray("\xce\xfa\xed\xfe"), QByteArray("\xcf\xfa\xed\xfe"),
                                            QByteArray("\xca\xfe\xba\xbe")};
    // On macOS a match here passes without further checks and is left to the loader.
    for (const QByteArray& magic : machO)
        if (header.startsWith(magic)) {
#if defined(Q_OS_MACOS)
            return QString();
#else
            return otherSystem(path, QStringLiteral("macOS"));
#endif
        }
    // An empty file gets its own wording; anything else unrecognised is called not a library.
    const QString what = header.isEmpty() ? QStringLiteral("o arquivo está vazio")
                                          : QStringLiteral("o conteúdo não é de uma biblioteca");
    return QStringLiteral("O arquivo %1 não é uma biblioteca de driver (%2). Escolha a biblioteca fornecida pelo "
                          "fabricante do módulo.")
        .arg(quoted(path), what);
}

QString DriverDiagnosis::inspectLoad(const QString& path, bool resolveAll)
{
    QLibrary library(path);
    if (resolveAll)
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    // After a failed load, a file-level reason takes priority over the loader's text, which is
    // only parsed when the file looks fine.
    if (!library.load()) {
        const QString fileProblem = inspectFile(path);
        return fileProblem.isEmpty() ? explainLoadError(path, library.errorString()) : fileProblem;
    }
    QStringList missing;
    for (const QString& function : driverFunctions())
        if (!library.resolve(function.toLatin1().constData()))
            missing << function;
    // If not one name resolves, the message says the file is not a driver instead of listing every
    // function.
    if (missing.size() == driverFunctions().size())
        return QStringLiteral("O arquivo %1 é uma biblioteca, mas não é um driver de módulo fiscal: não tem "
                              "nenhuma das funções SAT ou MF-e. Escolha o driver fornecido pelo fabricante "
                              "do módulo.")
            .arg(quoted(path));
    // Only required names count as lacking, so a missing MF-e variant or last-session query alone
    // leaves the library usable.
    QStringList lacking;
    for (const QString& function : requiredFunctions())
        if (missing.contains(function))
            lacking << function;
    if (lacking.isEmpty())
        return QString();
    // The wording follows the count: one name gives "a função X", two give "as funções X, Y".
    return QStringLiteral("O driver %1 não tem %2 %3. Ele está incompleto ou é de outro equipamento: peça ao "
                          "fabricante o driver completo do módulo.")
        .arg(quoted(path), lacking.size() == 1 ? QStringLiteral("a função") : QStringLiteral("as funções"),
             lacking.join(QStringLiteral(", ")));
}

QString DriverDiagnosis::explainLoadError(const QString& path, const QString& loaderError)
{
    qCDebug(lcFiscal).noquote() << Q_FUNC_INFO << path << loaderError;
    const QString ownName = QFileInfo(path).fileName();

    // glibc: "<name>: cannot open shared object file: No such file or directory"
    static const QRegularExpression missingLibrary(QStringLiteral("([^\\s():]+): cannot open shared object file"));
    // The pattern may match several times; a name equal to the driver's path or file name is
    // passed over, so only a dependency is reported as missing.
    QRegularExpressionMatchIterator it = missingLibrary.globalMatch(loaderError);
    while (it.hasNext()) {
        const QString name = it.next().captured(1);
        if (name != path && name != ownName && QFileInfo(name).fileName() != ownName)
            return QStringLiteral("O driver %1 depende da biblioteca \"%2\", que não foi encontrada neste computador. "
                                  "Instale o pacote que a fornece (ou o conjunto completo de arquivos do driver, "
                                  "do fabricante do módulo) e tente de novo.")
                .arg(quoted(path), name);
    }
    // glibc: "<name>: wrong ELF class: ELFCLASS32"
    static const QRegularExpression wrongClass(QStringLiteral("([^\\s():]+): wrong ELF class: ELFCLASS(\\d+)"));
    // For a driver named libfoo.so, "libfoo.so: wrong ELF class: ELFCLASS32" gives wrongBits(path,
    // 32); any other name means a dependency is installed in the other width.
    const QRegularExpressionMatch cls = wrongClass.match(loaderError);
    if (cls.hasMatch()) {
        const QString name = cls.captured(1);
        if (QFileInfo(name).fileName() == ownName)
            return wrongBits(path, cls.captured(2).toInt());
        return QStringLiteral("O driver %1 depende da biblioteca \"%2\", que está instalada na versão de %3 bits; "
                              "este programa precisa dela em %4 bits.")
            .arg(quoted(path), name, cls.captured(2))
            .arg(ownBits);
    }
    // glibc: "<name>: undefined symbol: <symbol>"
    static const QRegularExpression undefinedSymbol(QStringLiteral("undefined symbol: ([^\\s,()]+)"));
    // Only the first undefined symbol is named.
    const QRegularExpressionMatch symbol = undefinedSymbol.match(loaderError);
    if (symbol.hasMatch())
        return QStringLiteral("O driver %1 usa \"%2\", que nenhuma biblioteca instalada oferece: falta uma "
                              "dependência ou ela está numa versão diferente da que o driver espera.")
            .arg(quoted(path), symbol.captured(1));
    // This case-insensitive test runs after the more specific patterns.
    if (loaderError.contains(QLatin1String("Permission denied"), Qt::CaseInsensitive))
        return QStringLiteral("O driver %1 não pode ser carregado: permissão negada (%2).")
            .arg(quoted(path), loaderError);
    // The fallback keeps the loader's own text when no pattern matches.
    return QStringLiteral("O driver %1 não pôde ser carregado: %2").arg(quoted(path), loaderError);
}

QString DriverDiagnosis::missingFunction(const QString& path, const QString& function)
{
    return QStringLiteral("O driver %1 não tem a função %2, pedida agora. Ele está incompleto ou é de outro "
                          "equipamento.")
        .arg(quoted(path), function);
}
