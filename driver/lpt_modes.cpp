#include "driver/lpt_modes.h"

#include "ports/slots.h"

const char* const g_LptModeWords[LPT_MODE_COUNT] = {"spp", "bpp", "ppf", "ecp", "epp"};

#define WORD_LENGTH 3  // "lpt" and every mode word have three letters

static int StartsWith(const char* text, const char* prefix)
{
    for (; *prefix; prefix++, text++) {
        if (*text != *prefix)
            return 0;
    }
    return 1;
}

// Reads the slot part after "lpt": "=" names all slots, digits name one.
// Returns the text after the "=" and sets [first, last]; 0 when invalid.
static const char* ParseSlotPart(const char* p, int16_t* first, int16_t* last)
{
    if (*p == '=') {
        *first = 0;
        *last = LPT_SLOT_COUNT - 1;
        return p + 1;
    }
    if (*p < '0' || *p > '9')
        return 0;
    int16_t number = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        if (number <= LPT_SLOT_COUNT)  // keeps long digit runs from overflowing
            number = (int16_t)(number * 10 + (*p - '0'));
    }
    if (number < 1 || number > LPT_SLOT_COUNT || *p != '=')
        return 0;
    *first = *last = (int16_t)(number - 1);
    return p + 1;
}

// The mode code the text starts with, or -1.
static int16_t ParseModePart(const char* p)
{
    for (int16_t code = 0; code < LPT_MODE_COUNT; code++) {
        if (StartsWith(p, g_LptModeWords[code]))
            return code;
    }
    return -1;
}

int16_t ParseLptModes(PortSlotTables* tables, const char* word)
{
    const char* p = word;
    while (*p != ':')
        p++;
    p++;
    for (;;) {
        if (!StartsWith(p, "lpt"))
            return 0;
        int16_t first, last;
        p = ParseSlotPart(p + WORD_LENGTH, &first, &last);
        if (!p)
            return 0;
        int16_t code = ParseModePart(p);
        if (code < 0)
            return 0;
        for (int16_t slot = first; slot <= last; slot++) {
            tables->LptSlots[slot].ModeRequested = 1;
            tables->LptSlots[slot].LptMode = (uint16_t)code;
        }
        p += WORD_LENGTH;
        if (*p == '\0')
            return 1;
        if (*p == ',') {
            p++;
            if (*p == '\0')
                return 0;
        }
    }
}
