// The machine file key table: names unique in their table, [[function]]
// fields on distinct configuration bytes, and the UART faults in the bit
// order the fuzz corpora were written with.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "pci/pci_config_regs.h"
#include "sim/machine_schema.h"

namespace {

using sim::KeyTable;

TEST(MachineSchema, KeyNamesAreUniqueInTheirTable)
{
    for (KeyTable table : {KeyTable::kRoot, KeyTable::kPciBios, KeyTable::kBda, KeyTable::kFunction,
                           KeyTable::kPort}) {
        std::set<std::string_view> seen;
        for (std::string_view name : sim::KeyNames(table))
            EXPECT_TRUE(seen.insert(name).second) << name;
    }
}

TEST(MachineSchema, FunctionFieldsCoverDistinctBytes)
{
    std::set<int> covered;
    for (const sim::MachineKey& k : sim::kMachineKeys) {
        if (k.table != KeyTable::kFunction || k.offset < 0)
            continue;
        EXPECT_GT(k.width, 0) << k.name;
        EXPECT_LE(k.offset + k.width, PCI_CONFIG_SIZE) << k.name;
        for (int o = k.offset; o < k.offset + k.width; ++o)
            EXPECT_TRUE(covered.insert(o).second) << k.name << " at " << o;
    }
}

// Bit n of a fuzz case's fault byte is kUartFaults[n]: saved corpora depend
// on this order.
TEST(MachineSchema, UartFaultBitOrder)
{
    const std::string_view expected[] = {"stuck_dsr", "no_ri",           "no_dcd",
                                         "no_cts",    "rx_always_ready", "corrupt_data"};
    ASSERT_EQ(sim::kUartFaults.size(), std::size(expected));
    for (size_t bit = 0; bit < std::size(expected); ++bit)
        EXPECT_EQ(sim::kUartFaults[bit].name, expected[bit]) << "bit " << bit;
}

}  // namespace
