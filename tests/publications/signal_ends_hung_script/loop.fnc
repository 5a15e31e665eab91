{Ludora Function}
Language=JavaScript
{End}
var i = 0;
while (true) { i++; }
