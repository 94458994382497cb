#include "discovery/scan.h"

#include "discovery/card_table.h"
#include "discovery/func_setup.h"
#include "driver/console.h"
#include "driver/driver.h"
#include "driver/options.h"
#include "pci/pci_bios.h"
#include "ports/slots.h"

// Where the scan goes after one function.
enum ScanStep {
    NEXT_FUNCTION,
    NEXT_DEVICE,
};

static void FillIdentity(const uint8_t* image)
{
    g_VendorId = ImageWord(image, 0x00);
    g_DeviceId = ImageWord(image, 0x02);
    g_SubVendorId = ImageWord(image, 0x2C);
    g_SubSystemId = ImageWord(image, 0x2E);
    g_RevisionId = image[0x08];
    g_ClassCode = ImageWord(image, 0x0A);
}

// Card functions that are passed over without a word.
static int IsSkippedCardFunction()
{
    if (g_VendorId != CARD_VENDOR_ID)
        return 0;
    return g_DeviceId == 0x5106 ||
           (g_DeviceId == 0x5101 && g_SubSystemId == 0xDEAD) ||
           (g_DeviceId == 0x5105 && g_SubSystemId == 0xDEAD);
}

static void PrintIdentityLine(uint8_t bus, uint8_t device)
{
    Print("\nFound %s pci device %04X", g_VendorNames[g_VendorNameIdx], g_DeviceId);
    Print(" (%04X%04X) Rev%02X", g_SubSystemId, g_SubVendorId, g_RevisionId);
    Print(" on Bus%02X Slot%02X", bus, device);
}

static void HandleCardFunction(uint8_t bus, uint8_t device, uint8_t function,
                               PciConfigImage image)
{
    uint16_t row = LookupCardEntry();
    if (!g_OptSilent)
        PrintIdentityLine(bus, device);
    if (row >= CARD_TABLE_ROWS)
        return;
    SetupCardFunction(bus, device, function, image);
    if (g_OptAdd)
        WriteBackBiosPorts();
    g_FuncIndex++;
}

static ScanStep ExamineFunction(uint8_t bus, uint8_t device, uint8_t function,
                                PciConfigImage image, int16_t* found)
{
    image[0] = image[1] = image[2] = image[3] = 0xFF;
    uint16_t n = PciReadConfigBlock(bus, device, function, image, 0, 4);
    if (n == 4 && (ImageWord(image, 0x00) == 0xFFFF || ImageWord(image, 0x02) == 0xFFFF))
        return function == 0 ? NEXT_DEVICE : NEXT_FUNCTION;
    if (PciReadConfigBlock(bus, device, function, image, 0, 256) == 0)
        return NEXT_FUNCTION;
    FillIdentity(image);
    if (g_VendorId == 0xFFFF)
        return NEXT_DEVICE;
    if (IsSkippedCardFunction())
        return NEXT_FUNCTION;
    if (!IsAcceptedCardFunction(g_VendorId, g_DeviceId))
        return NEXT_DEVICE;
    (*found)++;
    HandleCardFunction(bus, device, function, image);
    if (function == 0 && !(image[0x0E] & 0x80))
        return NEXT_DEVICE;
    return NEXT_FUNCTION;
}

int16_t ScanPciBus()
{
    static PciConfigImage image;
    int16_t found = 0;
    Print("PCI Device Configurations...\r\n");
    for (uint8_t bus = 0; bus <= g_PciLastBus && bus != 255; bus++) {
        for (uint8_t device = 0; device < 32; device++) {
            for (uint8_t function = 0; function < 8; function++) {
                if (ExamineFunction(bus, device, function, image, &found) == NEXT_DEVICE)
                    break;
            }
        }
    }
    if (found <= 0)
        Print("No Varnel pci devices found\r\n");
    else if (!g_OptSilent)
        Print("\nDetected %0d pci device(s).\r\n", found);
    return 0;
}
