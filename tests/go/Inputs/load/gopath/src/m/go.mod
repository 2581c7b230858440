// the module as code importing it spells it
module m/v2
