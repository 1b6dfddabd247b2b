// A struct or interface whose "}" is still to be typed ends before the next
// declaration at its column: that declaration and everything after it is
// declared and checked as usual.
interface Scorer {
    func score(word: &string) int;

struct LengthScorer {  // error@1: expected '}', got 'struct'
    weight: int;

    impl Scorer {
        func score(word: &string) int {
            return word.len() * this.weight;
        }
    }

func best(scorer: &LengthScorer) string {  // error@1: expected '}', got 'func'
    let n: string = scorer.weight;  // error@27: cannot convert from int to string
    return n;
}
