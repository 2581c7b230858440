/* Mixes a declaration and assignments with invisible and non-ASCII characters. */
int a​;
x = "‮";
é = 2;
