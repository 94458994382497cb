/*
 * Sets up one card function from its configuration image. It collects accepted I/O BARs into
 * FuncResources, decodes which positions are serial or parallel ports, and claims BIOS-listed
 * bases. Options in g_Run then decide whether to check parallel base order and remap to legacy
 * bases. The resource report is printed next, and then the function's ports are added or deleted.
 */
#include "discovery/func_setup.h"

#include "discovery/card_table.h"
#include "discovery/layout.h"
#include "textio/console.h"
#include "driver/run_state.h"
#include "pci/pci_config_regs.h"
#include "ports/add_delete.h"
#include "ports/remap.h"
#include "ports/slots.h"

// The resource report prints memory bases with bit 4 cleared as well as
// the four flag bits.
#define REPORT_MEMORY_BASE_FLAGS 0x1Fu

static int IsValidIrq(uint8_t line)
{
    return line >= PCI_INTERRUPT_LINE_FIRST && line <= PCI_INTERRUPT_LINE_LAST;
}

static int IsType0Header(const PciConfigImage image)
{
    return (image[PCI_CFG_HEADER_TYPE] & PCI_HEADER_LAYOUT_MASK) == 0;
}

// Only a type-0 header yields bases; any other gives 0. Accepted bases fill IoBase from position 0
// without gaps, and IoBarNum keeps each one's BAR. For example, if BAR 1 is rejected, BAR 2's base
// lands at position 1.
static int16_t CollectIoBases(FuncResources* res, const PciConfigImage image)
{
    int16_t count = 0;
    if (!IsType0Header(image))
        return 0;
    for (uint16_t bar = 0; bar < BAR_COUNT; bar++) {
        uint32_t value = ImageDword(image, PciBarOffset(bar));
        if (!PciBarIsAcceptedIo(value))
            continue;
        res->IoBase[count] = IoBaseOf(value);
        res->IoBarNum[count] = bar;
        count++;
    }
    return count;
}

void SetupCardFunction(FuncResources* res, PortSlotTables* slots, uint8_t bus, uint8_t device,
                       uint8_t function, PciConfigImage image, int imageComplete)
{
    uint8_t line = image[PCI_CFG_INTERRUPT_LINE];
    res->FuncIrq = line;
    int16_t accepted = imageComplete ? CollectIoBases(res, image) : 0;
    res->IoBarCount = accepted;
    // Every entry past the accepted bases is cleared, so no position can
    // hand on a base of the function handled before.
    for (int16_t i = accepted; i < IO_BASE_ENTRIES; i++)
        res->IoBase[i] = 0;
    // IoBarCount must be set before this call: with exactly one accepted base, DecodePortLayout
    // splits it into eight windows.
    DecodePortLayout(res, g_Run.VendorId, g_Run.DeviceId, g_Run.SubSystemId);
    ClaimBiosListedBases(res, slots);

    // The options are decided here, once: -file sets OptRemap as well, so
    // OptRemap stands for both.
    int usable = IsValidIrq(line) && accepted > 0;
    // A function is usable only with an IRQ line in the valid range and at least one accepted
    // base; otherwise only the report runs.
    if (usable) {
        // The parallel base order matters only when the layout gave parallel ports and ports are
        // about to be added or remapped.
        if ((g_Run.OptAdd || g_Run.OptRemap) && res->ParallelCount != 0)
            CheckParallelBaseOrder(res, slots, bus, device, function, image);
        if (g_Run.OptRemap)
            RemapToLegacyBases(res, slots, bus, device, function, image);
    }
    // The report runs for every function, usable or not, after any remap and before ports are
    // added or deleted.
    ReportFuncResources(image);
    if (usable) {
        // With both add-type options and OptDelete set, the ports are added first and then
        // deleted.
        if (g_Run.OptAdd || g_Run.OptTest || g_Run.OptConfig)
            AddCardPorts(res, slots);
        if (g_Run.OptDelete)
            DeleteCardPorts(res, slots);
    }
}

// A correctly programmed I/O BAR is listed only in verbose mode. A zero window, or one
// PciBarIsDecodedIo rejects, is flagged unless silent.
static void ReportIoBar(uint16_t bar, uint32_t value)
{
    uint32_t base = PciIoBarWindow(value);
    if (base != 0 && PciBarIsDecodedIo(value)) {
        if (g_Run.OptVerbose)
            Print("    I/O-Base=%0lX\r\n", (unsigned long)base);
    } else if (!g_Run.OptSilent) {
        Print("    I/O-Base=%04lX : I/O-Base %d not programmed correctly.\r\n", (unsigned long)base,
              bar);
    }
}

static void ReportMemoryBar(uint32_t value)
{
    // Clears the low five bits, so a BAR of 0xFEBF1008 prints as FEBF1000.
    uint32_t base = value & ~(uint32_t)REPORT_MEMORY_BASE_FLAGS;
    if (base != 0 && g_Run.OptVerbose)
        Print("    MemoryBase=%0lX\r\n", (unsigned long)base);
}

void ReportFuncResources(const PciConfigImage image)
{
    Print("\r\n");
    if (!IsType0Header(image) && g_Run.OptVerbose)
        Print("    Invalid PCI Header Type\r\n");
    uint8_t pin = image[PCI_CFG_INTERRUPT_PIN];
    // The pin is checked only for its range here; it plays no part in whether the function is
    // usable.
    if ((pin < PCI_INTERRUPT_PIN_FIRST || pin > PCI_INTERRUPT_PIN_LAST) && !g_Run.OptSilent)
        Print("    IRQ Pin not programmed correctly.\r\n");
    uint8_t line = image[PCI_CFG_INTERRUPT_LINE];
    if (IsValidIrq(line)) {
        if (g_Run.OptVerbose)
            Print("    IRQ=%d\r\n", line);
    } else if (!g_Run.OptSilent) {
        Print("    IRQ=%d : IRQ not programmed correctly.\r\n", line);
    }
    for (uint16_t bar = 0; bar < BAR_COUNT; bar++) {
        uint32_t value = ImageDword(image, PciBarOffset(bar));
        if (PciBarIsIo(value))
            ReportIoBar(bar, value);
        else
            ReportMemoryBar(value);
    }
}
