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
    g_OptAdd = g_OptConfig = g_OptDelete = g_OptRemap = g_OptFile = 0;
    g_OptSilent = g_OptTest = g_OptUnused = g_OptVerbose = 0;
    g_FuncIndex = 0;
    g_PciMajorVersion = g_PciMinorVersion = g_PciHwMechanism = g_PciLastBus = 0;
    g_VendorId = g_DeviceId = g_SubVendorId = g_SubSystemId = g_ClassCode = 0xFFFF;
    g_RevisionId = 0xFF;
    g_VendorNameIdx = 0;
    ClearFuncResources();
    for (PortSlot& slot : g_ComSlots)
        slot = PortSlot();
    for (PortSlot& slot : g_LptSlots)
        slot = PortSlot();
    g_NextComSlot = g_NextLptSlot = 0;
    for (auto& row : g_UserComBarAddr)
        for (uint16_t& base : row)
            base = USER_BASE_UNSET;
    for (auto& row : g_UserLptBarAddr)
        for (uint16_t& base : row)
            base = USER_BASE_UNSET;
}
