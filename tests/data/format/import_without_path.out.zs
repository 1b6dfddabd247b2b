// An import still being typed, with nothing before its ";": written as it
// stands, not with its keyword a second time in place of the path.
import ;
import "./lib" as lib;
extern "C" {
    export ;
}
