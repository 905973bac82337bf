export { createReadPredicate, type ReadMember } from './read-predicate';
