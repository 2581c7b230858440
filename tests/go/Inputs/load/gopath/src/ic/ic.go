package ic // import "other/ic"
