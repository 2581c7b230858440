/* A declaration, then a line holding one indented identifier. */
int x;
  y
