// Loopback self-tests of the card's serial and parallel ports.
#ifndef TARVOKIN_HW_SELF_TEST_H
#define TARVOKIN_HW_SELF_TEST_H

#include <stdint.h>

// Under -test, exercises the port at base (bit 0 ignored) through a loopback
// plug and prints " : TEST RESULTS" and the verdict on the current line.
void SelfTestPort(int16_t kind, uint16_t base);

#endif
