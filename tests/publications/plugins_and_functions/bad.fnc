{Ludora Function}
Language=JScript
{End}
var a = 1;
var b = ;
