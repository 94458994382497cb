// Switching the card's parallel ports into the requested modes.
#ifndef TARVOKIN_HW_LPT_MODE_PROGRAM_H
#define TARVOKIN_HW_LPT_MODE_PROGRAM_H

struct PortSlotTables;

// Writes each requested mode into the ECR of the card parallel port in that
// LPT slot; leaves ModeRequested set only where the mode was written.
void ProgramLptModes(PortSlotTables* tables);

#endif
