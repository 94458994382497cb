#include "discovery/func_setup.h"

#include "discovery/card_table.h"
#include "discovery/layout.h"
#include "driver/console.h"
#include "driver/options.h"
#include "pci/pci_config_regs.h"
#include "ports/add_delete.h"
#include "ports/remap.h"
#include "ports/slots.h"

uint8_t g_IrqLine;
uint16_t g_FuncIrq;
int16_t g_IoBarCount;
uint16_t g_IoBase[IO_BASE_ENTRIES];
uint16_t g_IoBarNum[BAR_COUNT];

void ClearFuncResources()
{
    g_IrqLine = 0;
    g_FuncIrq = 0;
    g_IoBarCount = 0;
    for (uint16_t& base : g_IoBase)
        base = 0;
    for (uint16_t& bar : g_IoBarNum)
        bar = 0;
    g_KnownCard = g_SerialCount = g_ParallelCount = 0;
    g_SerialBarStart = g_ParallelBarStart = g_ParallelSkip = 0;
}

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

// An I/O BAR the setup can use: I/O space, upper half 0, not just the I/O bit.
static int IsAcceptedIoBar(uint32_t value)
{
    return PciBarIsDecodedIo(value) && value != PCI_BAR_IO_SPACE;
}

static int16_t CollectIoBases(const PciConfigImage image)
{
    int16_t count = 0;
    if (!IsType0Header(image))
        return 0;
    for (uint16_t bar = 0; bar < BAR_COUNT; bar++) {
        uint32_t value = ImageDword(image, PciBarOffset(bar));
        if (!IsAcceptedIoBar(value))
            continue;
        g_IoBase[count] = IoBaseOf(value);
        g_IoBarNum[count] = bar;
        count++;
    }
    return count;
}

void SetupCardFunction(uint8_t bus, uint8_t device, uint8_t function, PciConfigImage image)
{
    uint8_t line = image[PCI_CFG_INTERRUPT_LINE];
    g_IrqLine = line;
    g_FuncIrq = line;
    int16_t accepted = CollectIoBases(image);
    g_IoBarCount = accepted;
    // Every entry past the accepted bases is cleared, so no position can
    // hand on a base of the function handled before.
    for (int16_t i = accepted; i < IO_BASE_ENTRIES; i++)
        g_IoBase[i] = 0;
    DecodePortLayout(g_FuncIdentity.g_VendorId, g_FuncIdentity.g_DeviceId, g_FuncIdentity.g_SubSystemId);
    ClaimBiosListedBases();

    int usable = IsValidIrq(line) && accepted > 0;
    if (usable) {
        if ((g_Options.g_OptAdd || g_Options.g_OptRemap || g_Options.g_OptFile) && g_ParallelCount != 0)
            CheckParallelBaseOrder(bus, device, function, image);
        if (g_Options.g_OptRemap || g_Options.g_OptFile)
            RemapToLegacyBases(bus, device, function, image);
    }
    ReportFuncResources(image);
    if (usable) {
        if (g_Options.g_OptAdd || g_Options.g_OptTest || g_Options.g_OptConfig)
            AddCardPorts();
        if (g_Options.g_OptDelete)
            DeleteCardPorts();
    }
}

static void ReportIoBar(uint16_t bar, uint32_t value)
{
    uint32_t base = PciIoBarWindow(value);
    if (base != 0 && PciBarIsDecodedIo(value)) {
        if (g_Options.g_OptVerbose)
            Print("    I/O-Base=%0lX\r\n", (unsigned long)base);
    } else if (!g_Options.g_OptSilent) {
        Print("    I/O-Base=%04lX : I/O-Base %d not programmed correctly.\r\n",
              (unsigned long)base, bar);
    }
}

static void ReportMemoryBar(uint32_t value)
{
    uint32_t base = value & ~(uint32_t)REPORT_MEMORY_BASE_FLAGS;
    if (base != 0 && g_Options.g_OptVerbose)
        Print("    MemoryBase=%0lX\r\n", (unsigned long)base);
}

void ReportFuncResources(const PciConfigImage image)
{
    Print("\r\n");
    if (!IsType0Header(image) && g_Options.g_OptVerbose)
        Print("    Invalid PCI Header Type\r\n");
    uint8_t pin = image[PCI_CFG_INTERRUPT_PIN];
    if ((pin < PCI_INTERRUPT_PIN_FIRST || pin > PCI_INTERRUPT_PIN_LAST) && !g_Options.g_OptSilent)
        Print("    IRQ Pin not programmed correctly.\r\n");
    g_IrqLine = image[PCI_CFG_INTERRUPT_LINE];
    if (IsValidIrq(g_IrqLine)) {
        if (g_Options.g_OptVerbose)
            Print("    IRQ=%d\r\n", g_IrqLine);
    } else if (!g_Options.g_OptSilent) {
        Print("    IRQ=%d : IRQ not programmed correctly.\r\n", g_IrqLine);
    }
    for (uint16_t bar = 0; bar < BAR_COUNT; bar++) {
        uint32_t value = ImageDword(image, PciBarOffset(bar));
        if (PciBarIsIo(value))
            ReportIoBar(bar, value);
        else
            ReportMemoryBar(value);
    }
}
