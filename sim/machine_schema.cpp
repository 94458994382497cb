/*
 * Builds the one table of machine-file keys and the list of UART fault flags. Three helpers fill
 * MachineKey records: Field for configuration-space bytes and words, Bios for [pci_bios] keys tied
 * to a PciBios member, and Plain for everything else. KeyNames filters the key table by section
 * and adds the fault names for ports, which keep no entry of their own.
 */
#include "sim/machine_schema.h"

#include "pci/pci_config_regs.h"
#include "ports/bda_layout.h"

namespace sim {

namespace {

using T = KeyTable;
using K = KeyType;

// A [[function]] field of the configuration space: a byte or a word.
MachineKey Field(std::string_view name, int offset, K type, bool hex,
                 std::optional<uint16_t> default_value = std::nullopt)
{
    // The width follows the type: a word covers 2 configuration bytes and a byte covers 1, so
    // "vendor" sets PCI_CFG_VENDOR_ID and the byte after it.
    return {name, T::kFunction, type, hex, offset, type == K::kWord ? 2 : 1, default_value, {}};
}

MachineKey Bios(std::string_view name, K type, bool hex, PciBiosField field = {})
{
    // A [pci_bios] key covers no configuration bytes and no BDA words. fail_calls, junk_registers
    // and dump pass no member, so their bios_field stays std::monostate.
    return {name, T::kPciBios, type, hex, -1, 0, std::nullopt, field};
}

// `offset` and `width`: the bytes ([[function]]) or words ([bda]) it covers.
MachineKey Plain(std::string_view name, KeyTable table, K type, bool hex = false, int offset = -1,
                 int width = 0)
{
    return {name, table, type, hex, offset, width, std::nullopt, {}};
}

}  // namespace

// Each section's keys sit together: root first, then [pci_bios], [bda], [[function]] and
// [[function.port]].
const std::vector<MachineKey> kMachineKeys = {
    Plain("description", T::kRoot, K::kText),
    Plain("pci_bios", T::kRoot, K::kTable),
    Plain("bda", T::kRoot, K::kTable),
    Plain("function", T::kRoot, K::kTables),

    Bios("present", K::kBool, false, &PciBios::present),
    Bios("last_bus", K::kByte, false, &PciBios::last_bus),
    Bios("major", K::kByte, false, &PciBios::major),
    Bios("minor", K::kByte, true, &PciBios::minor),
    Bios("mechanism", K::kByte, false, &PciBios::mechanism),
    Bios("carry", K::kBool, false, &PciBios::carry),
    Bios("signature", K::kWord, true, &PciBios::signature),
    Bios("status", K::kByte, true, &PciBios::status),
    Bios("fail_calls", K::kList, false),
    Bios("junk_registers", K::kBool, false),  // saved only when true
    Bios("dump", K::kText, false),

    Plain("com", T::kBda, K::kList, true, BDA_COM_OFFSET, BDA_COM_WORDS),
    Plain("lpt", T::kBda, K::kList, true, BDA_LPT_OFFSET, BDA_LPT_WORDS),

    Plain("address", T::kFunction, K::kText),
    Field("vendor", PCI_CFG_VENDOR_ID, K::kWord, true),
    Field("device", PCI_CFG_DEVICE_ID, K::kWord, true),
    Field("subsystem_vendor", PCI_CFG_SUBSYSTEM_VENDOR_ID, K::kWord, true),
    Field("subsystem", PCI_CFG_SUBSYSTEM_ID, K::kWord, true),
    Field("revision", PCI_CFG_REVISION_ID, K::kByte, true),
    // A serial controller (class 0x07, subclass 0x00) on interrupt pin INTA#.
    Field("class", PCI_CFG_CLASS_DEVICE, K::kWord, true, 0x0700),
    Field("header_type", PCI_CFG_HEADER_TYPE, K::kByte, true),
    Field("irq_line", PCI_CFG_INTERRUPT_LINE, K::kByte, false),
    Field("irq_pin", PCI_CFG_INTERRUPT_PIN, K::kByte, false, PCI_INTERRUPT_PIN_FIRST),
    Plain("bars", T::kFunction, K::kList, true, PCI_CFG_BASE_ADDRESS_0,
          PCI_CFG_BASE_ADDRESS_END - PCI_CFG_BASE_ADDRESS_0),
    Plain("config", T::kFunction, K::kText),
    Plain("fail_offsets", T::kFunction, K::kList, true),
    Plain("bar_writes", T::kFunction, K::kText),
    Plain("bar_sizes", T::kFunction, K::kList),
    Plain("port", T::kFunction, K::kTables),

    Plain("bar", T::kPort, K::kInt),
    Plain("offset", T::kPort, K::kWord, true),
    Plain("kind", T::kPort, K::kText),
    Plain("plug", T::kPort, K::kText),
    Plain("idle_status", T::kPort, K::kByte, true),
    Plain("ecr", T::kPort, K::kByte, true),
};

// The array order is the fuzz-case bit order: stuck_dsr is bit 0 and corrupt_data is bit 5.
const std::array<UartFault, 6> kUartFaults = {{
    {"stuck_dsr", &UartModel::stuck_dsr},
    {"no_ri", &UartModel::no_ri},
    {"no_dcd", &UartModel::no_dcd},
    {"no_cts", &UartModel::no_cts},
    {"rx_always_ready", &UartModel::rx_always_ready},
    {"corrupt_data", &UartModel::corrupt_data},
}};

std::vector<std::string_view> KeyNames(KeyTable table)
{
    std::vector<std::string_view> names;
    for (const MachineKey& k : kMachineKeys)
        if (k.table == table)
            names.push_back(k.name);
    // The faults are not in kMachineKeys, so they are appended after the six port keys from bar to
    // ecr, giving twelve names for a port.
    if (table == KeyTable::kPort)
        for (const UartFault& f : kUartFaults)
            names.push_back(f.name);
    return names;
}

}  // namespace sim
