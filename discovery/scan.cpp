/*
 * Walks every bus, device and function, probing the vendor and device words before reading the
 * full configuration image into g_Run.ConfigImage. It copies the image's IDs into g_Run and hands
 * each accepted card function to SetupCardFunction. ExamineFunction returns NEXT_DEVICE to end a
 * device's function loop early: on an absent function 0, a non-card function, or a card function 0
 * without the multifunction bit. g_Run.FuncIndex counts handled card functions across the whole
 * scan.
 */
#include "discovery/scan.h"

#include "discovery/card_table.h"
#include "discovery/func_setup.h"
#include "textio/console.h"
#include "driver/run_state.h"
#include "pci/pci_bios.h"
#include "pci/pci_bios_call.h"
#include "pci/pci_config_regs.h"
#include "ports/slots.h"

// Where the scan goes after one function.
enum ScanStep {
    NEXT_FUNCTION,
    NEXT_DEVICE,
};

// The probe reads the vendor and device words only.
#define PROBE_BYTES 4

// Must run before the skip and accept checks and before setup, which read these g_Run fields
// rather than the image.
static void FillIdentity(const uint8_t* image)
{
    g_Run.VendorId = ImageWord(image, PCI_CFG_VENDOR_ID);
    g_Run.DeviceId = ImageWord(image, PCI_CFG_DEVICE_ID);
    g_Run.SubVendorId = ImageWord(image, PCI_CFG_SUBSYSTEM_VENDOR_ID);
    g_Run.SubSystemId = ImageWord(image, PCI_CFG_SUBSYSTEM_ID);
    g_Run.RevisionId = image[PCI_CFG_REVISION_ID];
}

// Card functions that are passed over without a word: the device ID after
// the accepted range, and two accepted ones carrying the subsystem ID that
// marks a function without ports.
static int IsSkippedCardFunction()
{
    if (g_Run.VendorId != CARD_VENDOR_ID)
        return 0;
    return g_Run.DeviceId == CARD_DEVICE_SKIPPED ||
           (g_Run.DeviceId == CARD_DEVICE_FIRST && g_Run.SubSystemId == CARD_SUBSYSTEM_SKIPPED) ||
           (g_Run.DeviceId == CARD_DEVICE_LAST && g_Run.SubSystemId == CARD_SUBSYSTEM_SKIPPED);
}

static void PrintIdentityLine(uint8_t bus, uint8_t device)
{
    // The subsystem ID and subsystem vendor ID print as one 8-digit run, so 0x3012 and 0x1234 give
    // (30121234).
    Print("\nFound %s pci device %04X (%04X%04X) Rev%02X on Bus%02X Slot%02X",
          CardVendorName(g_Run.SubVendorId), g_Run.DeviceId, g_Run.SubSystemId, g_Run.SubVendorId,
          g_Run.RevisionId, bus, device);
}

static void HandleCardFunction(FuncResources* res, PortSlotTables* tables, uint8_t bus,
                               uint8_t device, uint8_t function, PciConfigImage image,
                               int imageComplete)
{
    if (!g_Run.OptSilent)
        PrintIdentityLine(bus, device);
    SetupCardFunction(res, tables, bus, device, function, image, imageComplete);
    // With -add, the BIOS port tables are written back once per handled card function, right after
    // its setup.
    if (g_Run.OptAdd)
        WriteBackBiosPorts(tables);
    // Only handled card functions advance FuncIndex, so skipped or foreign functions take no
    // custom base row.
    g_Run.FuncIndex++;
}

static ScanStep ExamineFunction(FuncResources* res, PortSlotTables* tables, uint8_t bus,
                                uint8_t device, uint8_t function, PciConfigImage image,
                                int16_t* found)
{
    // Vendor and device words read 0xFFFF unless the probe overwrites them.
    image[0] = image[1] = image[2] = image[3] = 0xFF;
    // When the probe returns fewer than 4 bytes, the 0xFF prefill is not trusted and the full read
    // below decides.
    uint16_t n = PciReadConfigBlock(bus, device, function, image, 0, PROBE_BYTES);
    // An absent function 0 means no device, so its other functions are not probed; an absent later
    // function skips only itself.
    if (n == PROBE_BYTES && (ImageWord(image, PCI_CFG_VENDOR_ID) == PCI_NO_VENDOR ||
                             ImageWord(image, PCI_CFG_DEVICE_ID) == PCI_NO_VENDOR))
        return function == 0 ? NEXT_DEVICE : NEXT_FUNCTION;
    // A partial read still goes ahead, but with imageComplete false, so the function gets no I/O
    // bases.
    uint16_t good = PciReadConfigBlock(bus, device, function, image, 0, PCI_CONFIG_SIZE);
    if (good == 0)
        return NEXT_FUNCTION;
    FillIdentity(image);
    // A missing vendor in the full read ends the device even when this is not function 0.
    if (g_Run.VendorId == PCI_NO_VENDOR)
        return NEXT_DEVICE;
    // Checked before acceptance: the FIRST/LAST functions carrying the skip subsystem ID would
    // otherwise be accepted. The skipped device ID, being outside the range, would otherwise end
    // the device instead of moving to its next function.
    if (IsSkippedCardFunction())
        return NEXT_FUNCTION;
    // The first non-card function ends the device, so its later functions are not examined.
    if (!IsAcceptedCardFunction(g_Run.VendorId, g_Run.DeviceId))
        return NEXT_DEVICE;
    (*found)++;
    HandleCardFunction(res, tables, bus, device, function, image, good == PCI_CONFIG_SIZE);
    if (function == 0 && !(image[PCI_CFG_HEADER_TYPE] & PCI_HEADER_MULTIFUNCTION))
        return NEXT_DEVICE;
    return NEXT_FUNCTION;
}

int16_t ScanPciBus(FuncResources* res, PortSlotTables* tables)
{
    uint8_t* image = g_Run.ConfigImage;
    int16_t found = 0;
    Print("PCI Device Configurations...\r\n");
    // Bus 255 is never scanned: the 8-bit bus counter would wrap after it.
    for (uint8_t bus = 0; bus <= g_Run.PciLastBus && bus != 255; bus++) {
        for (uint8_t device = 0; device < PCI_DEVICE_COUNT; device++) {
            for (uint8_t function = 0; function < PCI_FUNCTION_COUNT; function++) {
                if (ExamineFunction(res, tables, bus, device, function, image, &found) ==
                    NEXT_DEVICE)
                    break;
            }
        }
    }
    // found counts accepted functions even when their setup found them unusable.
    if (found <= 0)
        Print("No Varnel pci devices found\r\n");
    else if (!g_Run.OptSilent)
        Print("\nDetected %0d pci device(s).\r\n", found);
    return 0;
}
