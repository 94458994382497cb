#include "core_state.h"

#include "discovery/card_table.h"
#include "discovery/func_setup.h"
#include "driver/custom_base.h"
#include "driver/driver.h"
#include "driver/options.h"
#include "pci/pci_bios.h"
#include "ports/slots.h"

void ResetCoreState()
{
    g_Options = {};
    g_FuncIndex = 0;
    g_PciBiosInfo = {};
    g_FuncIdentity = {};
    ClearFuncResources();
    for (PortSlot& slot : g_ComSlots)
        slot = PortSlot();
    for (PortSlot& slot : g_LptSlots)
        slot = PortSlot();
    g_NextComSlot = g_NextLptSlot = 0;
    g_CustomBases = {};
}
