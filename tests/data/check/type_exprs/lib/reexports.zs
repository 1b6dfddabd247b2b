// Re-exports: everything of one module, and single names of it.

export * from "./shapes";
export { area_of as measure } from "./shapes";
