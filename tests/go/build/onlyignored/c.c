/* Defines one int with external linkage, which starts at zero. */
int x;
