// The final list of every COM and LPT port.
#ifndef TARVOKIN_PORTS_REPORT_H
#define TARVOKIN_PORTS_REPORT_H

#include <stdint.h>

#include "ports/slots.h"

// Prints the ports between two separators (nothing under -silent). Returns 0.
int16_t ReportPorts(const PortSlotTables* tables);

#endif
