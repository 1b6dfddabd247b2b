// A value being typed on a line of its own (its ";" still to come) in the
// middle of a method: the statements below it are still part of the body,
// so they are shown as anywhere else, and the method after it too.
struct Counter {
    count: int;
    limit: int;

    mut func bump() {
        this.count
        let next = this.$1limit + 1;
        this.count = $2next;
    }

    func left() int {
        return this.limit - this.$3count;
    }
}

//= 1: "(variable) limit: int"
//= 2: "(variable) next: int"
//= 3: "(variable) count: int"
