{Ludora Function}
Language=JScript
Param=[Out]|Variable
Param=COUNT_IN|Number
{End}
var seen = Publication.ldGetVar("SampleBase");
Publication.ldSetVar("[Out]", COUNT_IN * 7);
Publication.ldSetVar("[JsSeen]", seen + " été");
Publication.ldExecAction('SetVar "[JsRan]" "oui"');
