/*
 * Cuts a DOS command tail in place: clamps the length, stops at the first carriage return, then
 * NUL-terminates each blank- or tab-separated word and stores a pointer to it.
 */
#include "command_tail.h"

int SplitCommandTail(char* tail, unsigned length, char** words, int maxWords)
{
    if (length > kMaxTailLength) {
        length = kMaxTailLength;
    }
    for (unsigned i = 0; i < length; ++i) {
        if (tail[i] == '\r') {
            length = i;
            break;
        }
    }
    tail[length] = '\0';

    int count = 0;
    unsigned i = 0;
    while (count < maxWords) {
        while (i < length && (tail[i] == ' ' || tail[i] == '\t')) {
            ++i;
        }
        if (i >= length) {
            break;
        }
        words[count++] = tail + i;
        while (i < length && tail[i] != ' ' && tail[i] != '\t') {
            ++i;
        }
        // Overwrites the separator after the word, or the terminator at length; ++i then steps
        // past it.
        tail[i] = '\0';
        ++i;
    }
    return count;
}
