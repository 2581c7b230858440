/* Assigns c to b, with a tab before the b. */
a	b = c;
