// i.swig
