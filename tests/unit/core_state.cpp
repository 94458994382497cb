/*
 * Defines the function resources and slot tables the tests hand to the core, and resets every
 * run-wide core table to a value-initialized state so tests can share one process.
 */
#include "core_state.h"

#include "discovery/card_table.h"
#include "driver/custom_base.h"
#include "driver/driver.h"
#include "driver/options.h"
#include "pci/pci_bios.h"

FuncResources g_Res;
PortSlotTables g_Slots;

void ResetCoreState()
{
    g_Options = {};
    g_FuncIndex = 0;
    g_PciBiosInfo = {};
    g_FuncIdentity = {};
    g_Res = {};
    g_Slots = {};
    g_CustomBases = {};
}
