// Splits a DOS command tail (PSP offset 0x81) into words. Pure code: linked
// into TARVOKIN.COM and compiled for the host by the runtime tests.
#ifndef TARVOKIN_DOS_COMMAND_TAIL_H
#define TARVOKIN_DOS_COMMAND_TAIL_H

// Longest tail DOS hands over: 126 characters, then a carriage return.
enum { kMaxTailLength = 126 };
// Word pointers a caller gives room for: a 126-character tail holds at most
// 63 words.
enum { kMaxTailWords = 64 };

// Splits the first `length` bytes of `tail` (fewer if a carriage return
// comes first; never more than kMaxTailLength) into words separated by
// blanks and tabs. Each word is terminated in place with a NUL, so `tail`
// must have room for length + 1 bytes. Stores up to `maxWords` word
// pointers and returns how many it stored.
int SplitCommandTail(char* tail, unsigned length, char** words, int maxWords);

#endif
