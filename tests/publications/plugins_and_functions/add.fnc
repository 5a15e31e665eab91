{Ludora Function}
Version=1
Param=[Result]|Variable
Param=[A]|Number
Param=[B]|Number
{End}
SetVar "[Result]" "[A]*[B]"
