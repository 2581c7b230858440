/* Holds one bare identifier, which C does not accept as a declaration. */
hidden
