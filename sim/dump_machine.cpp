// Machines from pciutils dumps, for runs without a machine file.
#include "sim/dump_machine.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "sim/card_layout.h"
#include "sim/input_file.h"
#include "sim/printable_text.h"

namespace fs = std::filesystem;

namespace sim {

namespace {

// Four hex digits reach at most 0xFFFF, so the cast to uint16_t below never drops bits.
constexpr size_t kMaxBaseDigits = 4;  // a base lies in the 64K I/O space

bool ParseBase(const std::string& text, uint16_t* base)
{
    std::string digits = text;
    // The 0x prefix is dropped only when digits follow; leading zeros count toward the four
    // digits, so "003F8" is refused. Every character is checked before stoul, so stoul cannot
    // throw here.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits = digits.substr(2);
    if (digits.empty() || digits.size() > kMaxBaseDigits)
        return false;
    for (char c : digits)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    *base = static_cast<uint16_t>(std::stoul(digits, nullptr, 16));
    return true;
}

}  // namespace

bool ParseBaseList(const std::string& text, size_t slots, std::vector<uint16_t>* bases,
                   std::string* error)
{
    bases->clear();
    // "none" is matched exactly; an empty text is one empty item and fails.
    if (text == "none")
        return true;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        // With npos as the length, substr takes the rest: "3F8,2F8" yields "3F8", then "2F8". An
        // empty item, as in "3F8,,2F8", fails ParseBase.
        const std::string item =
            text.substr(start, comma == std::string::npos ? comma : comma - start);
        uint16_t base;
        if (!ParseBase(item, &base)) {
            *error =
                "'" + item + "' is not a hexadecimal base (such as 3F8), nor is the list 'none'";
            return false;
        }
        bases->push_back(base);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // The count is checked only after every item has parsed, so a bad item is reported first;
    // repeated bases are accepted.
    if (bases->size() > slots) {
        *error = std::to_string(bases->size()) + " bases, but the BIOS table has " +
                 std::to_string(slots) + " slots";
        return false;
    }
    return true;
}

Machine MachineFromDump(const std::string& dump_path, const DumpMachineOptions& options,
                        std::vector<std::string>* left_out)
{
    const std::string problem = InputFileProblem(dump_path);
    if (!problem.empty())
        throw MachineError(dump_path, 0, "cannot read the dump file: " + problem);
    std::string text, why;
    if (!ReadInputFile(dump_path, &text, &why))
        throw MachineError(dump_path, 0, why);
    return MachineFromDumpText(text, dump_path, dump_path, options, left_out);
}

Machine MachineFromDumpText(const std::string& text, const std::string& name,
                            const std::string& dump_path, const DumpMachineOptions& options,
                            std::vector<std::string>* left_out)
{
    Machine m;
    m.path = name;
    m.description = "The PC of the dump " + PrintableText(name) + ".";
    PciDump dump;
    try {
        dump = ParsePciDump(text);
    } catch (const DumpError& e) {
        throw MachineError(name, e.line, e.message);
    }
    // Function lines with no hex rows under them do not count: a dump holding only such lines
    // fails here.
    if (dump.functions_with_rows == 0)
        throw MachineError(name, 0, kNoDumpFunction);
    m.dump_functions = std::move(dump.functions);
    if (left_out)
        *left_out = std::move(dump.left_out);
    PciBios bios;
    // Without a dump path, dump and dump_path stay at their PciBios defaults. The error_code
    // overload keeps fs::absolute from throwing.
    if (!dump_path.empty()) {
        std::error_code ec;
        bios.dump = dump_path;
        bios.dump_path = fs::absolute(dump_path, ec).lexically_normal().string();
    }
    // last_bus is raised to the highest bus that any dump function sits on.
    for (const PciFunction& f : m.dump_functions)
        bios.last_bus = std::max(bios.last_bus, f.bus);
    m.pci_bios = bios;
    for (PciFunction& f : m.dump_functions)
        f.ports = CardPorts(f, options.loopback);
    // Slot i of each table gets the i-th base; slots past the list are not written.
    for (size_t i = 0; i < options.com.size(); ++i)
        m.SetBdaWord(BdaComOffset(static_cast<int16_t>(i)), options.com[i]);
    for (size_t i = 0; i < options.lpt.size(); ++i)
        m.SetBdaWord(BdaLptOffset(static_cast<int16_t>(i)), options.lpt[i]);
    return m;
}

// has_value adds 1 for each function whose vendor, device and subsystem IDs DecodeCardLayout
// recognises.
size_t CardFunctionCount(const Machine& m)
{
    size_t count = 0;
    for (const PciFunction& f : m.dump_functions)
        count += DecodeCardLayout(f.Word(PCI_CFG_VENDOR_ID), f.Word(PCI_CFG_DEVICE_ID),
                                  f.Word(PCI_CFG_SUBSYSTEM_ID))
                     .has_value();
    return count;
}

}  // namespace sim
