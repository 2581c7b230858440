/* Declares one int using multi-byte characters in name and value. */
int café = 中;
