// Entering the current card function's ports into the slot tables, and
// taking them out again.
#ifndef TARVOKIN_PORTS_ADD_DELETE_H
#define TARVOKIN_PORTS_ADD_DELETE_H

#include <stdint.h>

#include "discovery/func_setup.h"
#include "ports/slots.h"

// One port of the current card function as the port walk finds it.
struct CardPort {
    int16_t Kind;         // PORT_COM or PORT_LPT
    int16_t Number;       // 1-based among the function's ports of that kind
    uint16_t Base;        // never 0: ports without a base are skipped
    uint16_t SecondBase;  // parallel: the ECP block's base, bit 0 cleared
};

// What the port walk does with each port.
enum CardPortAction {
    PORT_ADD,     // list, test and (under -add) enter it
    PORT_DELETE,  // remove it from the slot tables
};

// Walks the serial ports, then the parallel ports, of the function.
void WalkCardPorts(const FuncResources* res, PortSlotTables* tables, CardPortAction action);

// Lists, tests and (under -add) enters each port of the function. The
// function setup calls it under -add, -test or -config.
void AddCardPorts(const FuncResources* res, PortSlotTables* tables);
// Removes each port of the function; the function setup calls it under
// -delete.
void DeleteCardPorts(const FuncResources* res, PortSlotTables* tables);

#endif
