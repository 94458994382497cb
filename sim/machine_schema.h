// The machine file's keys in one place: the loader checks and reads them,
// the saver writes them, the fuzz codec packs the UART faults and the docs
// test asks docs/machine-files.md for a row of each.
#ifndef TARVOKIN_SIM_MACHINE_SCHEMA_H
#define TARVOKIN_SIM_MACHINE_SCHEMA_H

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "sim/sim.h"

namespace sim {

// The table (or section) of the machine file a key belongs to.
enum class KeyTable { kRoot, kPciBios, kBda, kFunction, kPort };

// What a key's value is.
enum class KeyType {
    kBool,
    kByte,    // an integer 0..255
    kWord,    // an integer 0..0xFFFF
    kInt,     // an integer with a range of its own
    kText,    // a string
    kList,    // an array
    kTable,   // [name]
    kTables,  // [[name]]
};

// The PciBios member that a plain [pci_bios] key sets.
using PciBiosField =
    std::variant<std::monostate, bool PciBios::*, uint8_t PciBios::*, uint16_t PciBios::*>;

struct MachineKey {
    std::string_view name;
    KeyTable table;
    KeyType type;
    bool hex = false;  // the saver writes the value in hexadecimal
    // [[function]]: the first configuration byte the key sets and how many
    // bytes; [bda]: the offset of its first word and how many words.
    int offset = -1;
    int width = 0;
    // [[function]] without a `config` dump: the value the field starts with.
    std::optional<uint16_t> default_value;
    PciBiosField bios_field;
};

// A [[function]] key naming one byte or word of the configuration space.
inline bool IsConfigField(const MachineKey& k)
{
    return k.table == KeyTable::kFunction && (k.type == KeyType::kByte || k.type == KeyType::kWord);
}

// Every key but the UART faults, each table's keys in the order the loader
// reads them.
extern const std::vector<MachineKey> kMachineKeys;

// The [[function.port]] keys of a uart port's faults, in the order of their
// bits in a fuzz case (bit 0 first).
struct UartFault {
    std::string_view name;
    bool UartModel::*flag;
};
extern const std::array<UartFault, 6> kUartFaults;

// The keys of `table`, the UART faults among those of [[function.port]].
std::vector<std::string_view> KeyNames(KeyTable table);

}  // namespace sim

#endif
