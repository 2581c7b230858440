// Deprecated: use example.com/b instead.
module example.com/dep
