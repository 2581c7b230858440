# pp-tool --tokens lines reduced to the kind and the spelling: the location and the flags go.
s/^[^ ]+ //
s/^([^ ]+) (WHITE_BEFORE|DIGRAPH_SPELLING|LINE_START|COLON_PAIR|OPERATOR_NAME)(\|(WHITE_BEFORE|DIGRAPH_SPELLING|LINE_START|COLON_PAIR|OPERATOR_NAME))*/\1/
