{Ludora Function}
Language=VBScript
{End}
MsgBox "Bonjour"
