/* Initialises b through macro M: M(y) becomes (y + 1). */
#define M(x) (x + 1)
#define N 2
int a;
int b = M(y);
