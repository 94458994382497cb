// The few C library functions the compiler itself may call (block copies,
// fills and compares) and the C++ ABI hooks of a program that never ends
// through its static destructors.
#include <stddef.h>
#include <stdint.h>

extern "C" {

void* memcpy(void* dest, const void* src, size_t count)
{
    void* d = dest;
    asm volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(count) : : "memory");
    return dest;
}

void* memmove(void* dest, const void* src, size_t count)
{
    if (dest <= src) {
        return memcpy(dest, src, count);
    }
    char* d = static_cast<char*>(dest) + count - 1;
    const char* s = static_cast<const char*>(src) + count - 1;
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(count) : : "memory");
    return dest;
}

void* memset(void* dest, int value, size_t count)
{
    void* d = dest;
    asm volatile("rep stosb" : "+D"(d), "+c"(count) : "a"(value) : "memory");
    return dest;
}

int memcmp(const void* a, const void* b, size_t count)
{
    const unsigned char* p = static_cast<const unsigned char*>(a);
    const unsigned char* q = static_cast<const unsigned char*>(b);
    for (; count != 0; --count, ++p, ++q) {
        if (*p != *q) {
            return *p - *q;
        }
    }
    return 0;
}

size_t strlen(const char* text)
{
    size_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}

// Static destructors would run at exit; the program ends through DOS
// function 0x4C and has nothing to tear down, so they are never registered.
int __cxa_atexit(void (*)(void*), void*, void*)
{
    return 0;
}

void* __dso_handle = nullptr;

[[noreturn]] void __cxa_pure_virtual()
{
    for (;;) {
    }
}

}  // extern "C"
