func main() {}
//@file package.jsonc
// comments are allowed
{"name": "fuzz", }
