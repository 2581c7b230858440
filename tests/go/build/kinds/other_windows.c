/* Defines one int at file scope, zero at start for want of an initialiser. */
int w;
