module example.com/a

go 1.20

// v1.0.0 named the wrong constant.
retract v1.0.0
