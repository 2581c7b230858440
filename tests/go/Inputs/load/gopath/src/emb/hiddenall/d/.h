/* Holds one bare identifier, so it is text rather than compilable C. */
hidden
