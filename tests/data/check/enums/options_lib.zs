// A generic enum declared in one module and used in another.

export enum Option<T> {
    Some(T),
    None,
}
