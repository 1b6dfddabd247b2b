// Names brought in by an import list are offered as the document uses
// them: an item imported under an alias by its alias, a pattern by each
// export it matches (never as the pattern itself).
import { println as say } from "std/io";
import { Res* } from "std/net";
import { con*ect } from "std/net";

func greet() {
    s$1
}

//= 1: {"has": [{"label": "say", "kind": "function"}, {"label": "Response", "kind": "struct"}, {"label": "connect", "kind": "function"}], "lacks": ["println", "Res*", "con*ect", "Connection", "sleep"]}
