// d.cc
