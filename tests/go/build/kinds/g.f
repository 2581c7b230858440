// g.f
