/*
 * Prints hello and a newline, then main returns zero implicitly.
 */
#include <cstdio>
int main() { std::printf("hello\n"); }
